/*
 * Turns the machine's state into JSON and back, and keeps its tables of displays, processes and
 * hot keys consistent. Reading goes through Reader, whose checks throw; fromJSON catches what they
 * throw and returns either a complete state or a reason. initial() builds a first state with the
 * same counters that later additions use, so pids and registry IDs are handed out in one place.
 * The lookups return pointers into the state's own vectors, and pruning removes a process together
 * with the hot keys registered under its pid.
 */
#include "platform/virtual/MachineState.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

constexpr uint32_t kBuiltInDisplayID = 0x04280A47;

// Reads one field with its type checked; throws a readable reason otherwise.
struct Reader {
    // Borrowed, not copied: the JSON value must outlive the reader and any reference that field()
    // or array() returns.
    const json& object;
    // Prefix for the reasons: with "state" here, an absent nextPid is reported as "state.nextPid
    // is missing".
    std::string where;

    const json& field(const char* name) const {
        // find() rather than operator[], which is undefined on a const object when the key is
        // absent.
        auto it = object.find(name);
        if (it == object.end()) throw std::runtime_error(where + "." + name + " is missing");
        return *it;
    }
    bool boolean(const char* name) const {
        const json& v = field(name);
        if (!v.is_boolean()) throw std::runtime_error(where + "." + name + " is not a boolean");
        return v.get<bool>();
    }
    double number(const char* name) const {
        const json& v = field(name);
        // The type test comes first, since get<double>() on a string would throw the library's own
        // text instead of this reason.
        if (!v.is_number() || !std::isfinite(v.get<double>()))
            throw std::runtime_error(where + "." + name + " is not a finite number");
        return v.get<double>();
    }
    // Accepts a value only if T can hold it, so the casts at the end never wrap: 70000 read as
    // uint16_t exceeds 65535 and is refused, not stored as 4464. A number with a fraction or
    // exponent is held as floating point, matches neither branch and is refused too, even 3.0.
    template <class T>
    T integer(const char* name) const {
        const json& v = field(name);
        constexpr uint64_t highest = uint64_t(std::numeric_limits<T>::max());
        constexpr int64_t lowest = int64_t(std::numeric_limits<T>::min());
        bool fits = false;
        // The parser keeps non-negative integers as unsigned and negative ones as signed, but JSON
        // built in memory from an int32_t is signed even when positive. The signed branch
        // therefore checks both ends, and compares with the upper limit only once the value is
        // known not to be negative.
        if (v.is_number_unsigned())
            fits = v.get<uint64_t>() <= highest;
        else if (v.is_number_integer())
            fits = v.get<int64_t>() >= lowest && (v.get<int64_t>() < 0 || uint64_t(v.get<int64_t>()) <= highest);
        if (!fits) throw std::runtime_error(where + "." + name + " is not an integer in range");
        return v.is_number_unsigned() ? T(v.get<uint64_t>()) : T(v.get<int64_t>());
    }
    std::string string(const char* name) const {
        const json& v = field(name);
        if (!v.is_string()) throw std::runtime_error(where + "." + name + " is not a string");
        return v.get<std::string>();
    }
    const json& array(const char* name) const {
        const json& v = field(name);
        if (!v.is_array()) throw std::runtime_error(where + "." + name + " is not an array");
        return v;
    }
};

// Checks the shape before any field is read. On a non-object find() simply finds nothing, and the
// reason would wrongly blame a missing field.
Reader objectReader(const json& v, std::string where) {
    if (!v.is_object()) throw std::runtime_error(where + " is not an object");
    return Reader{v, std::move(where)};
}

TextFocusState textFocusFromJSON(const json& v) {
    Reader r = objectReader(v, "state.textFocus");
    TextFocusState focus{r.boolean("editable"), std::nullopt};
    // An absent frame means its position is unknown, which is valid; a frame that is present must
    // pass all the checks below.
    if (!v.contains("frame")) return focus;
    const json& frame = r.array("frame");
    // The size is tested first, and a false result short-circuits the next condition, so elements
    // 2 and 3 are read only when they exist and are numbers.
    bool rect = frame.size() == 4 && std::all_of(frame.begin(), frame.end(), [](const json& n) {
        return n.is_number() && std::isfinite(n.get<double>());
    });
    // An empty or inverted rectangle is refused: [10, 20, 0, 15] fails for its zero width, while a
    // negative origin is allowed.
    if (!rect || frame[2].get<double>() <= 0 || frame[3].get<double>() <= 0)
        throw std::runtime_error("state.textFocus.frame is not a rectangle");
    focus.frame = NSMakeRect(frame[0].get<double>(), frame[1].get<double>(), frame[2].get<double>(), frame[3].get<double>());
    return focus;
}

bool running(int32_t pid) {
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // belongs to someone else. Pids of zero or less must be kept out, because kill() takes them as
    // process groups and could report success.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

json toJSON(const TextFocusState& focus) {
    json out = {{"editable", focus.editable}};
    // Leaving the key out, rather than writing null, is what textFocusFromJSON reads back as no
    // frame.
    if (const auto& r = focus.frame) out["frame"] = {r->origin.x, r->origin.y, r->size.width, r->size.height};
    return out;
}

uint32_t DisplayState::rotatedWidth() const {
    // A 1280x800 panel at 90 degrees is 800 wide. The comparison is exact, so any angle other than
    // 90 or 270 keeps the panel's own width.
    return (rotation == 90 || rotation == 270) ? height : width;
}

uint32_t DisplayState::rotatedHeight() const {
    return (rotation == 90 || rotation == 270) ? width : height;
}

bool DisplayState::sameConfiguration(const DisplayState& o) const {
    // brightnessStatus is ignored along with brightness, so neither dimming a display nor making
    // its brightness unreadable counts as a new configuration.
    return id == o.id && main == o.main && hasMode == o.hasMode && width == o.width && height == o.height &&
           refreshRate == o.refreshRate && rotation == o.rotation && framebufferID == o.framebufferID;
}

MachineState MachineState::initial() {
    MachineState s;
    s.generation = 1;
    s.nextPid = kFirstVirtualPid;
    // The counters must be set before the first ID is drawn: the built-in display takes
    // 0x100000500 and leaves 0x100000501 for the next one.
    s.nextRegistryID = 0x100000500;
    DisplayState builtIn;
    builtIn.id = kBuiltInDisplayID;
    builtIn.main = true;
    builtIn.width = 1280;
    builtIn.height = 800;
    builtIn.framebufferID = s.newRegistryID();
    s.displays.push_back(builtIn);
    uint32_t uid = uint32_t(getuid());
    // The leading 0 is a placeholder that addProcess replaces; this first entry gets pid 5000000.
    s.addProcess({0, "loginwindow", "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow",
                  "com.apple.loginwindow", uid, false});
    // Second in the table, so frontPid becomes 5000001.
    s.frontPid = s.addProcess(
        {0, "Desktop", "/System/Library/CoreServices/Desktop.app/Contents/MacOS/Desktop", "com.quorva.desktop", uid, false});
    // The centre of the 1280x800 display.
    s.mouse = {640, 400};
    return s;
}

// The keys here must match those fromJSON asks for. Apart from keyboardLayout and textFocus they
// are all required there, so renaming one on this side alone makes the next load refuse the state.
json MachineState::toJSON() const {
    // Starts as an explicit array, as do the lists below: a default json value is null, and a
    // machine with no USB devices would then write something that array() refuses on reading.
    json displaysJSON = json::array();
    for (const auto& d : displays)
        displaysJSON.push_back({{"id", d.id}, {"main", d.main}, {"hasMode", d.hasMode}, {"width", d.width},
                                {"height", d.height}, {"refreshRate", d.refreshRate}, {"rotation", d.rotation},
                                {"brightness", d.brightness}, {"brightnessStatus", d.brightnessStatus},
                                {"framebufferID", d.framebufferID}});
    json usbJSON = json::array();
    for (const auto& u : usb)
        usbJSON.push_back({{"registryID", u.registryID}, {"vendorID", u.vendorID}, {"productID", u.productID}});
    json processesJSON = json::array();
    for (const auto& p : processes)
        processesJSON.push_back({{"pid", p.pid}, {"name", p.name}, {"path", p.path},
                                 {"bundleIdentifier", p.bundleIdentifier}, {"uid", p.uid}, {"attached", p.attached}});
    json hotkeysJSON = json::array();
    for (const auto& h : hotkeys) hotkeysJSON.push_back({{"keyCode", h.keyCode}, {"flags", h.flags}, {"pid", h.pid}});
    // The mouse pair becomes a two-element array, the form fromJSON expects. The text focus needs
    // the :: because the member toJSON hides the free function of that name.
    return {{"generation", generation},
            {"displays", displaysJSON},
            {"frontPid", frontPid},
            {"frontBeforeScreenSaver", frontBeforeScreenSaver},
            {"screensaver", screensaver},
            {"locked", locked},
            {"usb", usbJSON},
            {"processes", processesJSON},
            {"hotkeys", hotkeysJSON},
            {"mouse", {mouse.x, mouse.y}},
            {"keyboardLayout", keyboardLayout},
            {"textFocus", ::toJSON(textFocus)},
            {"nextPid", nextPid},
            {"nextRegistryID", nextRegistryID}};
}

std::optional<MachineState> MachineState::fromJSON(const json& root, std::string* error) {
    // Both the readers' reasons and the JSON library's own exceptions end in the handler below, so
    // a partly filled state is never returned.
    try {
        Reader r = objectReader(root, "state");
        MachineState s;
        s.generation = r.integer<uint64_t>("generation");
        for (const auto& item : r.array("displays")) {
            Reader d = objectReader(item, "display");
            DisplayState display;
            display.id = d.integer<uint32_t>("id");
            display.main = d.boolean("main");
            display.hasMode = d.boolean("hasMode");
            display.width = d.integer<uint32_t>("width");
            display.height = d.integer<uint32_t>("height");
            display.refreshRate = d.number("refreshRate");
            display.rotation = d.number("rotation");
            display.brightness = d.number("brightness");
            display.brightnessStatus = d.integer<int32_t>("brightnessStatus");
            display.framebufferID = d.integer<uint64_t>("framebufferID");
            s.displays.push_back(display);
        }
        // Fields are checked one by one, not against each other: a loaded frontPid may name no
        // entry of processes, so process(frontPid) can return nullptr.
        s.frontPid = r.integer<int32_t>("frontPid");
        s.frontBeforeScreenSaver = r.integer<int32_t>("frontBeforeScreenSaver");
        s.screensaver = r.boolean("screensaver");
        s.locked = r.boolean("locked");
        for (const auto& item : r.array("usb")) {
            Reader u = objectReader(item, "usb device");
            s.usb.push_back({u.integer<uint64_t>("registryID"), u.integer<uint16_t>("vendorID"),
                             u.integer<uint16_t>("productID")});
        }
        for (const auto& item : r.array("processes")) {
            Reader p = objectReader(item, "process");
            s.processes.push_back({p.integer<int32_t>("pid"), p.string("name"), p.string("path"),
                                   p.string("bundleIdentifier"), p.integer<uint32_t>("uid"), p.boolean("attached")});
        }
        for (const auto& item : r.array("hotkeys")) {
            Reader h = objectReader(item, "hot key");
            s.hotkeys.push_back(
                {h.integer<uint16_t>("keyCode"), h.integer<uint32_t>("flags"), h.integer<int32_t>("pid")});
        }
        const json& mouse = r.array("mouse");
        // The size is tested before the elements, which keeps both indexes in bounds.
        if (mouse.size() != 2 || !mouse[0].is_number() || !mouse[1].is_number())
            throw std::runtime_error("state.mouse is not a point");
        s.mouse = {mouse[0].get<double>(), mouse[1].get<double>()};
        // A state written before machines had layouts types with the US one.
        if (root.contains("keyboardLayout")) s.keyboardLayout = r.string("keyboardLayout");
        // A state written before machines had a text focus has none.
        if (root.contains("textFocus")) s.textFocus = textFocusFromJSON(root["textFocus"]);
        s.nextPid = r.integer<int32_t>("nextPid");
        s.nextRegistryID = r.integer<uint64_t>("nextRegistryID");
        return s;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

const DisplayState* MachineState::mainDisplay() const {
    for (const auto& d : displays)
        if (d.main) return &d;
    // With no display marked main the first one stands in, so nullptr means there are no displays
    // at all.
    return displays.empty() ? nullptr : &displays.front();
}

const DisplayState* MachineState::display(uint32_t id) const {
    for (const auto& d : displays)
        if (d.id == id) return &d;
    return nullptr;
}

// Points into the displays vector so a caller can edit in place. Adding or removing a display may
// invalidate the pointer.
DisplayState* MachineState::display(uint32_t id) {
    for (auto& d : displays)
        if (d.id == id) return &d;
    return nullptr;
}

const ProcessState* MachineState::process(int32_t pid) const {
    for (const auto& p : processes)
        if (p.pid == pid) return &p;
    return nullptr;
}

// Names need not be unique; the earliest entry in the table wins.
const ProcessState* MachineState::processNamed(const std::string& name) const {
    for (const auto& p : processes)
        if (p.name == name) return &p;
    return nullptr;
}

int32_t MachineState::addProcess(ProcessState process) {
    // Lifts a counter that was never set, or was loaded with a low value, into the simulated
    // range, so the new pid cannot match a real process.
    if (nextPid < kFirstVirtualPid) nextPid = kFirstVirtualPid;
    process.pid = nextPid++;
    process.attached = false;
    processes.push_back(std::move(process));
    return processes.back().pid;
}

// Looks only at attached entries. Simulated pids belong to no kernel process, so testing them as
// well would empty the table of loginwindow and the desktop.
void MachineState::pruneExitedProcesses() {
    std::vector<int32_t> gone;
    for (const auto& p : processes)
        if (p.attached && !running(p.pid)) gone.push_back(p.pid);
    if (gone.empty()) return;
    // Both tables are filtered by the same list of pids, so no hot key outlives the process
    // removed here; hot keys of other pids stay.
    auto isGone = [&](int32_t pid) { return std::find(gone.begin(), gone.end(), pid) != gone.end(); };
    std::erase_if(processes, [&](const ProcessState& p) { return isGone(p.pid); });
    std::erase_if(hotkeys, [&](const HotKeyState& h) { return isGone(h.pid); });
}
