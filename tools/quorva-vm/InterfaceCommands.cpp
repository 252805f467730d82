// The commands that reach into a process's interface through its control socket, as a user's
// pointer would: tap, press, release, click, set-value, read and menu (a status menu opened or
// closed); and screenshot, of one window or of the whole desktop with every process's windows
// under the menu bar with their status items.
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/Base64.h"
#include "platform/virtual/desktop/DesktopPicture.h"
#include "platform/virtual/desktop/VirtualStatusBar.h"
#include "tools/quorva-vm/CommandTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>

using nlohmann::json;

namespace {

constexpr const char* kDefaultProcess = "Clavora";

std::string takeProcess(std::vector<std::string>& args) {
    return takeOption(args, "--process").value_or(kDefaultProcess);
}

// The control a command acts on, as the process's "tag", "title" or "outlet" field: --tag N,
// --title TEXT, --outlet NAME, or a tag given first when `trailing` arguments are left after it.
json takeControl(std::vector<std::string>& args, size_t trailing, bool required = true) {
    auto tag = takeOption(args, "--tag");
    auto title = takeOption(args, "--title");
    auto outlet = takeOption(args, "--outlet");
    if (!tag && !title && !outlet && args.size() > trailing) {
        tag = args.front();
        args.erase(args.begin());
    }
    int given = int(bool(tag)) + int(bool(title)) + int(bool(outlet));
    if (given > 1) throw UsageError("name the control once: a tag, --title TEXT or --outlet NAME");
    if (given == 0 && required) throw UsageError("which control? a tag, --title TEXT or --outlet NAME");
    if (args.size() != trailing) throw UsageError(args.size() < trailing ? "missing argument" : "too many arguments");
    if (title) return {{"title", *title}};
    if (outlet) return {{"outlet", *outlet}};
    if (!tag) return json::object();
    long value = 0;
    auto [end, error] = std::from_chars(tag->data(), tag->data() + tag->size(), value);
    if (tag->empty() || error != std::errc() || end != tag->data() + tag->size())
        throw ToolError("bad tag " + *tag + ": a whole number");
    return {{"tag", value}};
}

// Sends the command with the control named on the command line to the process.
json act(Tool& tool, const std::string& command, std::vector<std::string>& args, size_t trailing = 0,
         bool controlRequired = true) {
    std::string process = takeProcess(args);
    json request = takeControl(args, trailing, controlRequired);
    request["command"] = command;
    return tool.ask(process, request);
}

int setValue(Tool& tool, std::vector<std::string> args) {
    std::string process = takeProcess(args);
    json request = takeControl(args, 1);
    const std::string& text = args.back();
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw ToolError("bad value " + text + ": a number");
    request["command"] = "set-value";
    request["value"] = value;
    tool.ask(process, request);
    return 0;
}

int readControl(Tool& tool, std::vector<std::string> args) {
    json answer = act(tool, "read", args);
    std::cout << answer.value("reading", json::object()).dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

// One window a process drew for a screenshot: where it is and its PNG.
struct DrawnWindow {
    std::string process;
    DesktopWindow window;
    std::vector<uint8_t> png;
};

// nullopt when the process described the window in a shape it should not have.
std::optional<DrawnWindow> drawnWindow(const std::string& process, const json& entry) {
    try {
        const json& frame = entry.at("frame");
        if (!frame.is_array() || frame.size() != 4) return std::nullopt;
        DrawnWindow w{process, {}, {}};
        WindowSnapshot& s = w.window.window;
        s.windowNumber = entry.value("number", 0L);
        s.title = entry.value("title", std::string());
        s.frame = NSMakeRect(frame[0].get<double>(), frame[1].get<double>(), frame[2].get<double>(), frame[3].get<double>());
        s.alpha = entry.value("alpha", 1.0);
        s.level = entry.value("level", 0L);
        s.visible = entry.value("visible", false);
        s.key = entry.value("key", false);
        w.window.order = entry.value("order", uint64_t(0));
        w.png = base64Decode(entry.value("png", std::string())).value_or(std::vector<uint8_t>());
        return w;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// What the processes drew for a screenshot: their windows and their status items.
struct Drawn {
    std::vector<DrawnWindow> windows;
    std::vector<StatusItemSnapshot> statusItems;  // in the order of the processes
};

// What the processes drew: one process (its errors are the user's), or every process of the
// machine (one that cannot answer shows nothing, as in the status). Entries of the wrong shape are
// left out.
Drawn drawn(Tool& tool, const std::optional<std::string>& process, const json& request) {
    std::vector<ProcessState> processes = tool.servingProcesses(process);
    if (process && processes.empty()) throw ToolError("no such process: " + *process);
    Drawn out;
    auto listed = [](const json& answer, const char* name) {
        return answer.contains(name) && answer[name].is_array() ? answer[name] : json::array();
    };
    for (const auto& p : processes) {
        json answer;
        try {
            answer = tool.ask(p, request, process ? 10 : 5);
        } catch (const ToolError&) {
            if (process) throw;
            continue;
        }
        for (const auto& entry : listed(answer, "windows"))
            if (auto w = drawnWindow(p.name, entry)) out.windows.push_back(std::move(*w));
        for (const auto& entry : listed(answer, "statusItems"))
            if (auto item = VirtualStatusBar::fromPicture(entry)) out.statusItems.push_back(std::move(*item));
    }
    return out;
}

void writeWindow(const DrawnWindow& w, const std::string& path) {
    if (w.png.empty()) throw ToolError("the window \"" + w.window.window.title + "\" has no pixels to show");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(w.png.data()), std::streamsize(w.png.size()));
    if (!file.flush()) throw ToolError("cannot write " + path);
}

// The window of that title: the shown one when there is a shown one, and only one.
DrawnWindow windowTitled(std::vector<DrawnWindow> found, const std::string& title, const std::optional<std::string>& process) {
    bool anyShown = std::any_of(found.begin(), found.end(), [](const DrawnWindow& w) { return w.window.window.visible; });
    if (anyShown) std::erase_if(found, [](const DrawnWindow& w) { return !w.window.window.visible; });
    std::string where = process ? " in " + *process : "";
    if (found.empty()) throw ToolError("no window titled \"" + title + "\"" + where);
    if (found.size() > 1)
        throw ToolError(std::to_string(found.size()) + " windows are titled \"" + title + "\"" + where +
                        (process ? "" : "; name the process with --process"));
    return found.front();
}

// --scale: pixels per point, 1 (the default) to 4.
double takeScale(std::vector<std::string>& args) {
    auto text = takeOption(args, "--scale");
    if (!text) return 1;
    double scale = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), scale);
    if (text->empty() || error != std::errc() || end != text->data() + text->size() || !(scale >= 1 && scale <= 4))
        throw UsageError("bad scale " + *text + ": a number from 1 to 4");
    return scale;
}

int screenshot(Tool& tool, std::vector<std::string> args) {
    auto process = takeOption(args, "--process");
    auto title = takeOption(args, "--window");
    double scale = takeScale(args);
    if (args.size() != 1) throw UsageError(args.empty() ? "missing OUT.png" : "too many arguments");
    const std::string& out = args.front();
    const json request{{"command", "screenshot"}, {"scale", scale}};
    if (title) {
        json titled = request;
        titled["title"] = *title;
        writeWindow(windowTitled(drawn(tool, process, titled).windows, *title, process), out);
    } else if (process) {
        // The process's front window: the visible windows come back to front.
        auto shown = drawn(tool, process, request).windows;
        if (shown.empty()) throw ToolError(*process + " shows no window");
        writeWindow(shown.back(), out);
    } else {
        MachineState state = tool.state();
        const DisplayState* main = state.mainDisplay();
        NSSize screen = main ? NSMakeSize(main->rotatedWidth(), main->rotatedHeight()) : NSSize{};
        Drawn desktop = drawn(tool, std::nullopt, request);
        std::vector<DesktopWindow> windows;
        for (auto& w : desktop.windows) {
            w.window.picture = NSImage::imageWithData(w.png);
            windows.push_back(std::move(w.window));
        }
        const ProcessState* front = state.process(state.frontPid);
        MenuBarContents menuBar{front ? front->name : "", std::move(desktop.statusItems)};
        if (!DesktopPicture::draw(screen, std::move(windows), std::move(menuBar), scale)->writePNG(out))
            throw ToolError("cannot write " + out);
    }
    return 0;
}

// Opens or closes the status menu of a process as a user's click on its item would.
int menu(Tool& tool, std::vector<std::string> args) {
    std::string process = takeProcess(args);
    auto submenu = takeOption(args, "--submenu");
    if (args.empty()) throw UsageError("open or close?");
    if (args.size() > 1) throw UsageError("too many arguments");
    if (args[0] != "open" && args[0] != "close") throw UsageError("open or close, not " + args[0]);
    if (submenu && args[0] == "close") throw UsageError("--submenu opens a submenu; close closes them all");
    json request{{"command", "menu"}, {"open", args[0] == "open"}};
    if (submenu) request["submenu"] = *submenu;
    tool.ask(process, request);
    return 0;
}

}  // namespace

void addInterfaceCommands(CommandTable& table) {
    auto simple = [](const char* command, size_t trailing = 0, bool controlRequired = true) {
        return [=](Tool& tool, std::vector<std::string> args) {
            act(tool, command, args, trailing, controlRequired);
            return 0;
        };
    };
    const std::string control = "(TAG | --title TEXT | --outlet NAME) [--process NAME]";
    table.add("tap", {control, simple("tap")});
    table.add("press", {control, simple("press")});
    table.add("release", {"[" + control + "]", simple("release", 0, false)});
    table.add("click", {"(--title TEXT | --outlet NAME | TAG) [--process NAME]", simple("click")});
    table.add("set-value", {"(TAG | --title TEXT | --outlet NAME) VALUE [--process NAME]", setValue});
    table.add("read", {"(--tag N | --title TEXT | --outlet NAME) [--process NAME]", readControl});
    table.add("screenshot", {"OUT.png [--process NAME] [--window TITLE] [--scale 1|2]", screenshot});
    table.add("menu", {"open|close [--submenu TITLE] [--process NAME]", menu});
}
