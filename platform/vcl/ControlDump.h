// A text dump of a window's controls, one line per control, tree node,
// list-view row and status-bar panel, for tests and the host's script to
// compare windows by text:
//
//     TForm Browser "Class browser" visible 10,20,400,300
//       TTreeView ClassTree "" visible 0,0,200,300
//         node "TShape" image 1/1 children expanded selected
//           node "Draw()" image 8/8
//       TListView Members "" hidden 200,0,200,300
//         columns "Member" | "Type"
//         row "Left" | "int"
//       TStatusBar Status "" visible 0,280,400,20
//         panel "Ready"
//
// Per control: class, name ("-" for none), caption or text, visibility and
// bounds (left, top, width, height in its parent); the children follow,
// indented by two blanks. Texts are quoted with \" \\ \r \n \t escaped.
// A tree node shows its image and selected image, then the marks it has;
// with NodeIds also "id N", its serial (TTreeNode::Serial).
#pragma once

#include <string>

class TControl;
class TCustomTreeView;

namespace mirvane {

std::string DumpControls(TControl* Root, bool NodeIds = false);
// The node lines of a tree alone, starting at Indent blanks.
std::string DumpTreeNodes(TCustomTreeView* Tree, int Indent = 0);

}  // namespace mirvane
