#include "app/fontsetup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

// Joined by wait() or, at the latest, at exit.
struct Loader
{
    std::thread thread;
    ~Loader() { FontSetUp::wait(); }
} loader;

} // namespace

void FontSetUp::begin()
{
    if (!loader.thread.joinable())
        loader.thread = std::thread([] { FcInit(); });
}

void FontSetUp::wait()
{
    if (loader.thread.joinable())
        loader.thread.join();
}
