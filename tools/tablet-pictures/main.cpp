// Draws the Display tab's four tablet pictures into a folder (the pane bundle's Resources), at 1x
// and 2x: the tablet held at 0, 90, 180 and 270 degrees, each with the edge that faces down marked
// by what sits there (the fans, the optical drive, the ports), and the screen's picture upright.
#include "platform/appkit/graphics/ImageGraphicsContext.h"
#include "platform/appkit/graphics/NSAffineTransform.h"
#include "platform/appkit/graphics/NSBezierPath.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSGradient.h"
#include "platform/foundation/ProgramOptions.h"

#include <cstdio>
#include <string>

namespace {

constexpr NSSize kCanvas{240, 240};
constexpr NSSize kBody{200, 136};  // the tablet held in its standard landscape orientation
constexpr double kBezel = 14;

struct Picture {
    const char* name;
    int degrees;
};
constexpr Picture kPictures[] = {
    {"QVP_PREFPANE_Landscape-Standard", 0},
    {"QVP_PREFPANE_Portrait-OpticalDriveDown", 90},
    {"QVP_PREFPANE_Landscape-FansDown", 180},
    {"QVP_PREFPANE_Portrait-PortsDown", 270},
};

std::shared_ptr<NSColor> rgb(double r, double g, double b, double a = 1) {
    return NSColor::colorWithCalibratedRed(r, g, b, a);
}

void fill(NSRect rect, const std::shared_ptr<NSColor>& color, double radius = 0) {
    color->setFill();
    NSBezierPath::bezierPathWithRoundedRect(rect, radius, radius)->fill();
}

// The body and its edges, in the tablet's own coordinates: origin at its centre, the fans on the top
// edge, the optical drive on the right edge and the ports on the left edge.
void drawBody() {
    const NSRect body{{-kBody.width / 2, -kBody.height / 2}, kBody};
    auto shell = NSBezierPath::bezierPathWithRoundedRect(body, 12, 12);
    NSGradient(rgb(0.62, 0.64, 0.67), rgb(0.36, 0.38, 0.41)).drawInBezierPath(*shell, 90);
    rgb(0.18, 0.19, 0.21)->setStroke();
    shell->setLineWidth(2);
    shell->stroke();

    // Fans: vent slots along the top edge.
    for (int i = 0; i < 9; ++i) fill({{-44.0 + i * 10, kBody.height / 2 - 6}, {6, 4}}, rgb(0.12, 0.12, 0.14), 1);
    // Optical drive: one long slot along the right edge.
    fill({{kBody.width / 2 - 6, -34}, {4, 68}}, rgb(0.10, 0.10, 0.12), 2);
    // Ports: three coloured sockets along the left edge.
    const std::shared_ptr<NSColor> ports[] = {rgb(0.85, 0.55, 0.10), rgb(0.20, 0.45, 0.85), rgb(0.15, 0.70, 0.35)};
    for (int i = 0; i < 3; ++i) fill({{-kBody.width / 2 + 2, -26.0 + i * 20}, {5, 12}}, ports[i], 1);
}

// What the screen shows, drawn upright whichever way the tablet is held: sky, a horizon and a sun.
void drawScreenPicture(bool portrait) {
    double w = portrait ? kBody.height - 2 * kBezel : kBody.width - 2 * kBezel;
    double h = portrait ? kBody.width - 2 * kBezel : kBody.height - 2 * kBezel;
    NSGradient(rgb(0.16, 0.36, 0.62), rgb(0.42, 0.68, 0.90)).drawInRect({{-w / 2, -h / 2}, {w, h}}, 90);
    fill({{-w / 2, -h / 2}, {w, h * 0.35}}, rgb(0.22, 0.55, 0.30));
    rgb(1.0, 0.85, 0.25)->setFill();
    NSBezierPath::bezierPathWithOvalInRect({{w / 2 - 34, h / 2 - 34}, {22, 22}})->fill();
    // An arrow that points to the top of the picture.
    auto arrow = NSBezierPath::bezierPath();
    arrow->moveToPoint({0, h / 2 - 10});
    arrow->lineToPoint({-12, h / 2 - 28});
    arrow->lineToPoint({-4, h / 2 - 28});
    arrow->lineToPoint({-4, -h / 2 + h * 0.35 + 8});
    arrow->lineToPoint({4, -h / 2 + h * 0.35 + 8});
    arrow->lineToPoint({4, h / 2 - 28});
    arrow->lineToPoint({12, h / 2 - 28});
    arrow->closePath();
    NSColor::whiteColor()->setFill();
    arrow->fill();
}

bool drawPicture(const Picture& picture, double scale, const std::string& path) {
    auto context = ImageGraphicsContext::create(kCanvas, scale);
    NSGraphicsContext::CurrentScope current(context);
    NSAffineTransform centre;
    centre.translateXBy(kCanvas.width / 2, kCanvas.height / 2);
    centre.concat();

    NSGraphicsContext::saveGraphicsState();
    // Turned clockwise by the orientation, so at 90 degrees the optical drive's edge faces down.
    NSAffineTransform turn;
    turn.rotateByDegrees(-picture.degrees);
    turn.concat();
    drawBody();
    NSGraphicsContext::restoreGraphicsState();

    drawScreenPicture(picture.degrees == 90 || picture.degrees == 270);
    return context->writePNG(path);
}

constexpr ProgramHelp kHelp{"quorva-tablet-pictures", R"(Usage: quorva-tablet-pictures FOLDER

Draws the Display tab's four tablet pictures into FOLDER, the pane bundle's Resources, at 1x and
2x: the tablet held at 0, 90, 180 and 270 degrees, with the edge that faces down marked.

Options:
  --help       print this help and exit
  --version    print the version and exit
)"};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc != 2 || argv[1][0] == '-') return usageError(kHelp);
    std::string folder = argv[1];
    for (const auto& picture : kPictures) {
        for (double scale : {1.0, 2.0}) {
            std::string path = folder + "/" + picture.name + (scale == 2.0 ? "@2x" : "") + ".png";
            if (!drawPicture(picture, scale, path)) {
                std::fprintf(stderr, "quorva-tablet-pictures: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
