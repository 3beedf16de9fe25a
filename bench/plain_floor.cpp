// The same start as qtcore_floor.cpp without Qt: one byte to stdout from a program that links only libc.
#include <unistd.h>

int main()
{
    return ::write(STDOUT_FILENO, "x", 1) == 1 ? 0 : 1;
}
