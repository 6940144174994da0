// A small module for the resource and version tests: the tests load it and
// compare what it sees of itself with what they see of it.
#include "win/Resources.h"

extern "C" HINSTANCE MirvaneFixtureInstance() { return HInstance(); }

extern "C" int MirvaneFixtureLoadString(UINT id, char* buffer, int size) {
    return LoadStringA(HInstance(), id, buffer, size);
}
