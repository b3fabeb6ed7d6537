#pragma once
// One named resource id of a program's id header, as listed by rescomp --id-list.

namespace plat {

struct ResourceIdEntry {
    const char* header;  // file name of the header
    const char* name;    // IDS_..., IDD_..., IDC_... (the prefix tells the kind)
    long value;
};

}  // namespace plat
