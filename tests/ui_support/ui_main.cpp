// main() of the test programs that use windows (see RunWindowTests).
#include "ui_support.h"

int main(int argc, char** argv) { return kova_test::RunWindowTests(argc, argv); }
