// Gives the shared precompiled header of the tests a source to build with.
