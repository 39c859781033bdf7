#include "app/Unit1.h"

#include "app/ResourceStrings.h"

#include <QLabel>

void TForm1::FormShow()
{
    if (LoadSponsoredLink())
        return;
    RichEdit1->setText(LoadStr(sSponsorDefaultText));
    RichEdit1->setToolTip(RichEdit1->text());
    SponsoredLinkUrl = LoadStr(sSponsorDefaultUrl);
}

// The download of the sponsored-link list is not written yet.
bool TForm1::LoadSponsoredLink()
{
    SponsoredLinkUrl.clear();
    return false;
}

namespace {

void SetBannerColour(QLabel* banner, Qt::GlobalColor colour)
{
    QPalette palette = banner->palette();
    palette.setColor(QPalette::WindowText, colour);
    banner->setPalette(palette);
}

} // namespace

void TForm1::RichEdit1MouseEnter()
{
    SetBannerColour(RichEdit1, Qt::red);
}

void TForm1::RichEdit1MouseLeave()
{
    SetBannerColour(RichEdit1, Qt::blue);
}

void TForm1::RichEdit1Click()
{
}
