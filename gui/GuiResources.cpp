// The embedded resource trees register themselves while the program loads, through the
// static initialisers that the resource compiler writes. From a static library the linker
// would drop them, since nothing calls into them; the library's users ask for this anchor
// (see CMakeLists.txt), which refers to both trees and so keeps them.

int qInitResources_mapresources();
int qInitResources_icons();

extern "C" {
using TessalineResourceInit = int (*)();
extern const TessalineResourceInit tessaline_gui_resource_trees[];
const TessalineResourceInit tessaline_gui_resource_trees[]
    = { &qInitResources_mapresources, &qInitResources_icons };
}
