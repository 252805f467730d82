// The commands that change or show the machine itself: status, events, hotkey, front, screensaver,
// lock, unlock, rotate, brightness, usb, keyboard-layout, focus-text.
#include "platform/virtual/VirtualKeyboardLayouts.h"
#include "platform/virtual/VirtualMachine.h"
#include "tools/quorva-vm/CommandTable.h"
#include "tools/quorva-vm/KeyCombination.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

using nlohmann::json;

namespace {

// Four uppercase hex digits on each side, zero-padded, so the result can be given back to
// parseDevice. It takes 9 characters and the terminator, which fits the buffer.
std::string deviceName(uint16_t vendor, uint16_t product) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", vendor, product);
    return text;
}

// "056A:00EC" (hex, with or without 0x).
std::optional<std::pair<uint16_t, uint16_t>> parseDevice(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto hex = [](std::string part) -> std::optional<uint16_t> {
        if (part.rfind("0x", 0) == 0 || part.rfind("0X", 0) == 0) part = part.substr(2);
        unsigned value = 0;
        // from_chars takes no "0x" itself, hence the stripping above. It must consume the whole
        // part, so "05G" fails, and at most four digits keep the value within 16 bits.
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
        if (part.empty() || part.size() > 4 || error != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        return uint16_t(value);
    };
    auto vendor = hex(text.substr(0, colon)), product = hex(text.substr(colon + 1));
    if (!vendor || !product) return std::nullopt;
    return std::pair{*vendor, *product};
}

// The whole text must be one finite number: "90deg", " 90", "inf" and "nan" give nullopt. Callers
// can then compare ranges without a NaN slipping past.
std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Lets the JSON serializer judge: in its default strict mode dump() throws on invalid UTF-8.
bool validUtf8(const std::string& text) {
    try {
        (void)json(text).dump();  // refuses anything that is not UTF-8
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// Puts the separator between parts only: "a" and "b" with "|" give "a|b", and no parts give an
// empty text.
std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// Call it after takeOption and takeFlag have removed their words, since it counts whatever is
// left. It also makes the args[0] and args[1] of the callers valid.
void expectArguments(const std::vector<std::string>& args, size_t count) {
    if (args.size() != count) throw UsageError(args.size() < count ? "missing argument" : "too many arguments");
}

// Combines two sources: the stored state for the displays, devices and process table, and live
// answers from the serving processes for windows and status items.
int status(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 0);
    MachineState state = tool.state();
    json displays = json::array();
    for (const auto& d : state.displays)
        displays.push_back({{"id", d.id}, {"main", d.main}, {"width", d.rotatedWidth()}, {"height", d.rotatedHeight()},
                            {"rotation", jsonNumber(d.rotation)}, {"brightness", jsonNumber(d.brightness)}});
    json usb = json::array();
    for (const auto& u : state.usb) usb.push_back(deviceName(u.vendorID, u.productID));
    json processes = json::array();
    for (const auto& p : state.processes) processes.push_back({{"pid", p.pid}, {"name", p.name}, {"path", p.path}});
    // Each process that shows windows or status items lists its own; one that cannot answer shows none.
    json windows = json::array(), statusItems = json::array();
    for (const auto& p : tool.servingProcesses()) {
        // The command's name is also the key of the list in the answer, so one lambda serves both.
        // The short timeout of 2 seconds keeps a silent process from holding up the status for
        // long; it applies to each of the two requests.
        auto collect = [&](const char* command, json& into) {
            try {
                json answer = tool.ask(p, {{"command", command}}, 2);
                for (auto shown : answer.value(command, json::array())) {
                    // Tags the entry with its process, because the lists of all processes are
                    // merged into one.
                    shown["process"] = p.name;
                    into.push_back(shown);
                }
            } catch (const ToolError&) {
            }
        };
        collect("windows", windows);
        collect("statusItems", statusItems);
    }
    const ProcessState* front = state.process(state.frontPid);
    json out = {{"displays", displays},     {"front", front ? front->name : ""}, {"screensaver", state.screensaver},
                {"locked", state.locked},   {"usb", usb},                        {"processes", processes},
                {"windows", windows},     {"statusItems", statusItems},      {"keyboardLayout", state.keyboardLayout},
                {"textFocus", toJSON(state.textFocus)}};
    // With the replace handler, a title or name that is not valid UTF-8 prints with replacement
    // characters instead of making dump() throw.
    std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

// Prints the whole lines of the event log from its start, then either ends or polls for more every
// 100 ms.
int events(Tool& tool, std::vector<std::string> args) {
    bool follow = takeFlag(args, "--follow");
    expectArguments(args, 0);
    tool.state();  // a machine must be there
    std::string path = tool.directory() + "/events.jsonl";
    std::ifstream in(path);
    std::string line;
    for (;;) {
        while (std::getline(in, line)) {
            // getline succeeded but met the end of the file before a newline, so the line has no
            // terminator yet. Without --follow such a line is left unprinted.
            if (in.eof()) {
                // A line still being written: read it again once it is whole.
                in.clear();
                // Steps back over the fragment just read: after 12 bytes of an unfinished line, 12
                // bytes back. The stream must be cleared first, as its error state has to be gone
                // for later reads.
                in.seekg(-std::streamoff(line.size()), std::ios::cur);
                break;
            }
            std::cout << line << "\n";
        }
        // Flushed before the sleep so that a reader at the other end of a pipe sees the events as
        // they come.
        std::cout.flush();
        if (!follow) return 0;
        // Reaching the end leaves eof and fail bits set, and getline would read nothing more until
        // they are cleared.
        in.clear();
        // The log may not exist when following starts; opening is then tried again on each round.
        if (!in.is_open()) in.open(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Finds who registered the combination in the stored state, then sends the hotkey to those of them
// that serve a socket.
int hotkey(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 1);
    auto combination = parseKeyCombination(args[0]);
    if (!combination) throw ToolError("not a key combination: " + args[0]);
    // A set, so a process that registered the same combination twice is asked once. The flags must
    // match exactly: cmd+m does not reach a holder of cmd+shift+m.
    std::set<int32_t> holders;
    for (const auto& h : tool.state().hotkeys)
        if (h.keyCode == combination->keyCode && h.flags == combination->flags) holders.insert(h.pid);
    int delivered = 0;
    for (const auto& p : tool.servingProcesses()) {
        if (!holders.count(p.pid)) continue;
        tool.ask(p, {{"command", "hotkey"}, {"keyCode", combination->keyCode}, {"flags", combination->flags}});
        ++delivered;
    }
    // Also reached when a holder is registered but serves no control socket.
    if (delivered == 0) throw ToolError("no process has registered " + args[0]);
    return 0;
}

// Brings the process of that name to the front. One that does not run starts as a simulated entry
// of the process table, as the desktop starts the screen saver engine: the login window or the
// screen saver can come to the front on a machine where nothing else runs them.
int front(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 1);
    const std::string& name = args[0];
    // Bytes below 0x20 are control characters, newlines included. The cast keeps bytes of
    // multibyte UTF-8 characters, which may be negative as char, from being taken for them.
    bool printable = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (name.empty() || name.size() > 255 || !printable || !validUtf8(name))
        throw ToolError("not a process name: a line of text of at most 255 bytes");
    // Looking up the name and setting frontPid happen in one change of the state, so both work on
    // the same process table. A name already running is reused, not added again.
    auto changed = tool.machine().change([&](MachineState& s) {
        const ProcessState* running = s.processNamed(name);
        s.frontPid = running ? running->pid : s.addProcess({0, name, "", "", uint32_t(getuid()), false});
    });
    if (!changed) throw ToolError("the machine's state could not be written");
    return 0;
}

// Any word other than start or stop is a usage error and leaves the desktop untouched.
int screensaver(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 1);
    VirtualDesktop& desktop = tool.machine().desktop();
    if (args[0] == "start")
        desktop.startScreenSaver();
    else if (args[0] == "stop")
        desktop.stopScreenSaver();
    else
        throw UsageError("start or stop");
    return 0;
}

// Turns the main display. The angle is absolute and compared exactly: "90.0" passes, while 360 and
// -90 are refused.
int rotate(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 1);
    auto degrees = parseNumber(args[0]);
    if (!degrees || (*degrees != 0 && *degrees != 90 && *degrees != 180 && *degrees != 270))
        throw ToolError("bad rotation " + args[0] + ": 0, 90, 180 or 270");
    VirtualDisplays& displays = tool.machine().displays();
    displays.setRotation(displays.mainDisplayID(), *degrees);
    return 0;
}

// Sets the main display's brightness; both ends, 0 and 1, are allowed.
int brightness(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 1);
    auto value = parseNumber(args[0]);
    if (!value || *value < 0 || *value > 1) throw ToolError("bad brightness " + args[0] + ": from 0 to 1");
    VirtualDisplays& displays = tool.machine().displays();
    displays.setBrightness(displays.mainDisplayID(), float(*value));
    return 0;
}

// The device is parsed before the verb is looked at, so a bad device is reported first. Detaching
// a device that is not attached is an error.
int usb(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 2);
    auto device = parseDevice(args[1]);
    if (!device) throw ToolError("bad device " + args[1] + ": VVVV:PPPP in hex");
    VirtualUSB& bus = tool.machine().usb();
    if (args[0] == "attach")
        bus.attach(device->first, device->second);
    else if (args[0] == "detach") {
        if (!bus.detach(device->first, device->second)) throw ToolError("no device " + args[1] + " is attached");
    } else
        throw UsageError("attach or detach");
    return 0;
}

// Switches the layout the whole machine types with; every process that shows keys retitles them.
int keyboardLayout(Tool& tool, std::vector<std::string> args) {
    expectArguments(args, 1);
    // The name must match one of the machine's layouts exactly, case included; the error lists the
    // choices.
    std::vector<std::string> names = VirtualKeyboardLayouts::names();
    if (std::find(names.begin(), names.end(), args[0]) == names.end())
        throw ToolError("no keyboard layout " + args[0] + " (the machine has " + joined(names, ", ") + ")");
    if (!tool.machine().desktop().setKeyboardLayout(args[0])) throw ToolError("the machine's state could not be written");
    return 0;
}

// "X,Y,W,H" in screen points, width and height above zero.
std::optional<NSRect> parseFrame(const std::string& text) {
    double n[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers end at a comma and the fourth takes all the rest, so in
        // "1,2,3,4,5" the last piece is "4,5", which parseNumber refuses.
        size_t end = i < 3 ? text.find(',', start) : text.size();
        if (end == std::string::npos) return std::nullopt;
        auto number = parseNumber(text.substr(start, end - start));
        if (!number) return std::nullopt;
        n[i] = *number;
        start = end + 1;
    }
    // Only the size is restricted; X and Y may be negative.
    if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return NSMakeRect(n[0], n[1], n[2], n[3]);
}

// An editable text field takes the focus (at that frame on the screen, when given), or the focus
// leaves it for something that is not editable text.
int focusText(Tool& tool, std::vector<std::string> args) {
    // Taken out before the count, so that "on --frame 10,20,200,30" leaves just "on".
    auto frameText = takeOption(args, "--frame");
    expectArguments(args, 1);
    if (args[0] != "on" && args[0] != "off") throw UsageError("on or off");
    TextFocusState focus{args[0] == "on", std::nullopt};
    if (frameText) {
        // A frame describes where the focused field is, so it has no meaning with off.
        if (!focus.editable) throw UsageError("--frame goes with on");
        focus.frame = parseFrame(*frameText);
        if (!focus.frame) throw ToolError("bad frame " + *frameText + ": X,Y,WIDTH,HEIGHT in points, the size above 0");
    }
    if (!tool.machine().desktop().setTextFocus(focus)) throw ToolError("the machine's state could not be written");
    return 0;
}

}  // namespace

// Pairs each name with its usage text and handler. Adding a name again would replace the earlier
// command, since the table stores by assignment.
void addMachineCommands(CommandTable& table) {
    table.add("status", {"", status});
    table.add("events", {"[--follow]", events});
    table.add("hotkey", {"KEYS (e.g. cmd+shift+m)", hotkey});
    table.add("front", {"NAME", front});
    table.add("screensaver", {"start|stop", screensaver});
    table.add("lock", {"", [](Tool& tool, std::vector<std::string> args) {
                           expectArguments(args, 0);
                           tool.machine().desktop().lock();
                           return 0;
                       }});
    table.add("unlock", {"", [](Tool& tool, std::vector<std::string> args) {
                             expectArguments(args, 0);
                             tool.machine().desktop().unlock();
                             return 0;
                         }});
    table.add("rotate", {"DEGREES", rotate});
    table.add("brightness", {"VALUE", brightness});
    table.add("usb", {"attach|detach VID:PID", usb});
    // The usage text is built from the same list keyboardLayout checks against, so the two agree.
    table.add("keyboard-layout", {joined(VirtualKeyboardLayouts::names(), "|"), keyboardLayout});
    table.add("focus-text", {"on [--frame X,Y,W,H]|off", focusText});
}
