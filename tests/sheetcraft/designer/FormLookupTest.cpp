// The look-up by name that generated form classes call.

#include "DesignerEdit.h"

using namespace designertest;

TEST_F(DesignerEdit, FindWsObjectByNameIgnoresCaseAndFiltersByKind)
{
    auto p = emptyPage("P");
    auto g = groupObject("G", 10, 10, 300, 200);
    auto text = textObject("Logo", 0, 0, 50, 20);
    g->Children()->Add(text);
    p->Children()->Add(g);
    auto picture = pictureObject("Pic", 400, 10, 40, 40);
    picture->LetName("logo");
    p->Children()->Add(picture);
    auto later = textObject("Later", 10, 300, 50, 20);
    later->LetName("LOGO");
    p->Children()->Add(later);
    load(p);
    struct Case {
        const char* name;
        int32_t kind;
        pw::Ref<IWSObject> want;
    };
    const Case cases[] = {
        {"LOGO", qoIWAll, text},          // depth first: inside the group before the next sibling
        {"logo", qoIWSPicture, picture},  // a text of that name is passed over
        {"Logo", qoIWSText, text},
        {"G", qoIWCombination, g},
        {"G", qoIWSText, nullptr},
        {"nobody", qoIWAll, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui->FindWsObjectByName(ui->Layer(), c.name, c.kind), c.want) << c.name << " " << c.kind;
    EXPECT_FALSE(ui->FindWsObjectByName(nullptr, "Logo", qoIWAll));
}
