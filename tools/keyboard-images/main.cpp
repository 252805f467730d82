// Draws the agent's pictures (KeyboardImages.cpp) into a folder, the agent bundle's Resources,
// at 1x and 2x: name.png and name@2x.png. The build names every picture it expects, so a picture
// drawn here but unknown to the build, or the other way round, stops the build.
#include "tools/keyboard-images/KeyboardImages.h"

#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/foundation/ProgramOptions.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

bool drawImage(const KeyboardImage& image, double scale, const std::string& path) {
    auto context = ImageGraphicsContext::create(image.canvas, scale);
    {
        NSGraphicsContext::CurrentScope current(context);
        image.draw();
    }
    return context->writePNG(path);
}

constexpr ProgramHelp kHelp{"quorva-keyboard-images", R"(Usage: quorva-keyboard-images FOLDER NAME...

Draws the agent's pictures (key glyphs, close button, panel background) into FOLDER, the agent
bundle's Resources, at 1x and 2x: NAME.png and NAME@2x.png. The build names every picture it
expects; a picture drawn here but not named, or named but not drawn, is an error.

Options:
  --help       print this help and exit
  --version    print the version and exit
)"};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc < 2 || argv[1][0] == '-') return usageError(kHelp);
    std::string folder = argv[1];
    std::set<std::string> expected(argv + 2, argv + argc);
    std::set<std::string> drawn;
    for (const auto& image : keyboardImages()) drawn.emplace(image.name);
    if (expected != drawn) {
        for (const auto& name : expected)
            if (!drawn.count(name)) std::fprintf(stderr, "quorva-keyboard-images: no picture named %s\n", name.c_str());
        for (const auto& name : drawn)
            if (!expected.count(name)) std::fprintf(stderr, "quorva-keyboard-images: %s is not listed in the build\n", name.c_str());
        return 2;
    }
    for (const auto& image : keyboardImages()) {
        for (double scale : {1.0, 2.0}) {
            std::string path = folder + "/" + std::string(image.name) + (scale == 2.0 ? "@2x" : "") + ".png";
            if (!drawImage(image, scale, path)) {
                std::fprintf(stderr, "quorva-keyboard-images: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
