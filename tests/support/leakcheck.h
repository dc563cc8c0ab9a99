// The leak checker's settings of every test program (included once, by its
// main). The suppressions of tests/lsan.supp name Qt's libraries; a
// suppression matches a leak when any frame of the stack recorded for it
// lies in such a library. Recording only the allocating function (frame 1,
// after the allocator itself) makes them match what Qt's own code
// allocated, and nothing our code allocated while Qt called it (every step
// of the engine runs from Qt's timer). A test that starts the program
// passes it the same setting.
#pragma once

extern "C" const char* __lsan_default_options()
{
    return "malloc_context_size=2";
}
