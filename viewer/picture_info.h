// A module picture described one fact a line, fields separated by tabs, rectangles as
// "left top right bottom": "items N", "position R", "error N", one "sub KIND R [TEXT]" per
// sub-picture in list order (KIND emf, tiff, qzm or placeholder with its text), one
// "annotation point|box R" per annotation, one "hotspot ID SubID R STATE" per hotspot.
#pragma once

#include "viewer/qzm_picture.h"

#include <string>

namespace vantor::viewer {

std::string rectText(const gdi::Rect& r);
std::string describePicture(const CQZM_picture& picture);

} // namespace vantor::viewer
