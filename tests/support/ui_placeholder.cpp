// Keeps the window test support library non-empty before it has files.
namespace zorvik_test { int uiSupportAnchor = 0; }
