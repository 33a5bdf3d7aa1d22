// A placeholder until the uninstaller is written: the installer needs a third file to
// carry. It removes nothing.
#include <cstdio>

int main()
{
    std::fputs("Uninstall_Dorvant 1.2: программа удаления ещё не готова (заглушка); "
               "ничего не удалено.\n",
               stderr);
    return 1;
}
