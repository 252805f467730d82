#pragma once
// Where the parts of our software lie, told from where the platform library was loaded, so that the
// programs find each other and the bundles wherever the tree was built or installed. Both trees keep
// the bundles in the folder above the library's (<tree>/lib/libquorva-platform.so); the programs are
// in <tree>/bin of a build tree and in <prefix>/bin when the tree is <prefix>/lib/quorva, as the
// install rules lay it out (QUORVA_INSTALL_TREE, QUORVA_INSTALL_BINDIR).
#include <string>

struct ProductLayout {
    std::string bundles;   // Clavora.app and the X.prefPane bundles
    std::string programs;  // quorva-settings and the other programs
    std::string libraries; // the platform library and the backend modules loaded beside it
};

// All folders empty when the library's own path cannot be told.
ProductLayout productLayout();
