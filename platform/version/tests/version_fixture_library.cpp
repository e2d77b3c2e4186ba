// A shared library with a version record of its own, for reading a module's record by address.
extern "C" __attribute__((visibility("default"))) const void* versionFixtureAddress()
{
    return reinterpret_cast<const void*>(&versionFixtureAddress);
}
