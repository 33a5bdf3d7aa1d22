// Act files: "Новый", "Открыть", "Сохранить", SaveAct, LoadAct and the close prompt.
#include "editor/shell/TAForm1.h"

#include "ui_TAForm1.h"

namespace dorvant {

void TAForm1::New_MenClick() {}

void TAForm1::Otk_FailClick() {}

void TAForm1::Soh_menClick() {}

bool TAForm1::SaveAct(bool)
{
    return false;
}

bool TAForm1::LoadAct(const QString&, bool)
{
    return false;
}

void TAForm1::FormCloseQuery(bool&) {}

} // namespace dorvant
