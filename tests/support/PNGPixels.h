#pragma once
// The pixels of a PNG file a program wrote (a screenshot), to probe as the user would look at it.
#include "platform/appkit/graphics/ImageGraphicsContext.h"

#include <memory>
#include <string>

// nullptr when the file is no PNG.
std::shared_ptr<ImageGraphicsContext> pixelsOfPNG(const std::string& path);
