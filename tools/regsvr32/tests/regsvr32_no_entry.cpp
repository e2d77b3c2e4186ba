// A library without the register functions.
extern "C" __attribute__((visibility("default"))) int regsvr32NoEntry()
{
    return 0;
}
