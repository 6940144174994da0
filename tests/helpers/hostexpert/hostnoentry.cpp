// A library that the host must refuse: it exports no expert entry point.
extern "C" __attribute__((visibility("default"))) int HostNoEntryValue() { return 17; }
