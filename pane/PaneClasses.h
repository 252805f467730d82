#pragma once
// Registers every class of the pane that its interface description can name. The bundle's code
// exports it as NSBundleRegisterClasses, which NSBundle calls once the code is loaded.
void registerPaneClasses();
