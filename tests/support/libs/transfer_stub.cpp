// A stand-in for a program's companion transfer library, built as DLL/K7XFER.DLL of the tests' program folder.
// Its export answers the version handshake: non-zero when the block's first int is version 3, and then it writes
// 0x5A into the block's second int so that a test sees the block it was handed.
extern "C" {

__attribute__((visibility("default"))) int TransferHandshake(void* block)
{
    int* fields = static_cast<int*>(block);
    if (!fields || fields[0] != 3)
        return 0;
    fields[1] = 0x5A;
    return 1;
}

}  // extern "C"
