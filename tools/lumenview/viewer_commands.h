// lumenview's viewer actions: the picture loaded into a viewer widget of a given client size, then
// zoomed, panned, clicked, selected, described and printed in command-line order.
//
//   --zoom LEVEL        the zoom level attribute
//   --percent P         the zoom percentage attribute
//   --pan DX,DY         a press at the window centre, one move by (DX, DY), the release there
//   --click X,Y         a press and release at that client point; prints "touched<TAB>ID<TAB>SubID"
//                       when a hotspot was touched, else "none"
//   --rclick X,Y        a right click there; prints "right<TAB>X<TAB>Y"
//   --select ID         selects the hotspot of that ID (SubID 0) and sets its state to selected
//   --view              prints "level L", "percent P", "origin X Y" (logical), "device W H" (the
//                       picture in device units) and "marker X Y" (top-left) or "marker hidden"
//   --print-rect X,Y,W,H, --print-mm X,Y,W,H
//                       prints the picture into that rectangle of a page of OUT.pdf (-o): an A4
//                       sheet at 300 dots per inch without margins, counted from its corner
// With -o OUT.png the window is rendered after the actions.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumenview {

using ViewerAction = std::pair<std::string, std::string>; // option, its value ("" for --view)

// True for an option that is a viewer action; `takesValue` tells whether a value follows.
bool isViewerAction(const std::string& option, bool* takesValue);

// Runs the actions on a viewer of width x height showing `file`. 0, 1 when the file cannot be
// shown or an output cannot be written, 2 for an action value that does not parse.
int runViewer(const std::string& file, int width, int height, const std::vector<ViewerAction>& actions,
              const std::string& out);

} // namespace lumenview
