#include <cstdio>

int main()
{
    std::fputs("dorvant-cli\n", stdout);
    return 0;
}
