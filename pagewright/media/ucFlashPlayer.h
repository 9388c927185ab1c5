#pragma once
// The Flash player: the control the designer places over the layer of a
// Flash object that is not on an animation layer ("Sheetcraft.ucFlashPlayer").
// It resolves the object's source in LoadFile, hands the file to its movie
// child Wb (the Flash movie, filling the player, above the warning
// panel) and shows the panel, "当前Flash文件目录无效，或是文件格式无效",
// centred, whenever Wb is hidden. It measures in pixels.
//
// The source is resolved by the players' shared resolution, in its Flash
// variant (SourceResolution): in file mode only an existing file plays; in
// remote mode the movie is fetched through the provider's pool (Wb names it
// meanwhile) and plays from the local copy, or the warning panel shows when
// the fetch fails.
// The player makes itself visible at the end of LoadFile.

#include "layerdeck/layers/qoLayer.h"
#include "pagewright/media/FlashMovie.h"
#include "pagewright/winlib/UserControl.h"
#include "sheetcraft/kinds/IWSPlayer.h"
#include "sheetcraft/model/SourceResolution.h"

namespace sheetcraft {
class IWSObject;
}

namespace pagewright {

class ucFlashPlayer : public UserControl, public sheetcraft::IWSPlayerInterface {
public:
    ucFlashPlayer(QWidget* parent, const QString& name);
    ~ucFlashPlayer() override;

    static inline const QString kWarning = QStringLiteral("当前Flash文件目录无效，或是文件格式无效");

    // The player interface.
    void LoadFile(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& o, int32_t lhWnd, int32_t lX, int32_t Ly,
                  int32_t lWidth, int32_t lHeight) override;
    void Unload() override;
    void Move(const pw::Variant& lLeft, const pw::Variant& lTop, const pw::Variant& lWidth,
              const pw::Variant& lHeight) override;
    bool Visible() override { return WindowedControl::Visible(); }
    void LetVisible(bool value) override { WindowedControl::LetVisible(value); }
    pw::Ref<layerdeck::qoLayer> Layer() override { return layer_; }
    void SetLayer(const pw::Ref<layerdeck::qoLayer>& value) override { layer_ = value; }

    // Its own members.
    void LoadFile(const pw::Ref<pw::Object>& UI, const pw::Ref<sheetcraft::IWSObject>& o);
    void StopPlay();
    QString Url() const { return currentFile_; }

    // The movie child, and whether the warning panel shows (Wb hidden).
    pw::Ref<FlashMovie> Wb() const { return wb_; }
    bool warningShown() const;
    QRect warningRect() const;

    const pw::MemberTable* memberTable() const override;

protected:
    void Paint() override;
    void Resize() override;
    void Terminate() override;

private:
    // fetched: the current file is the local copy of a fetched movie.
    void startMovie(bool fetched = false);
    void showMovie(bool shown);

    pw::Ref<FlashMovie> wb_;
    sheetcraft::SourceResolution resolution_{sheetcraft::SourceResolution::Variant::Flash};
    QString currentFile_;
    pw::Ref<layerdeck::qoLayer> layer_;
};

}  // namespace pagewright
