#pragma once
// The animation-layer players: the controls the designer lays over an
// animation layer of a shown page ("Sheetcraft.qoGif" for an animated GIF,
// "Sheetcraft.qoFlash" for a Flash movie). An animation cannot go into the
// work space's back buffer, so the player imitates the layering: behind
// its animation child it paints a copy of the layers below the animation
// layer, and in front of it its qoFore overlay paints a copy of the layers
// above. Both copies are surfaces of the layer's size filled with the
// colour key before the work space draws into them, and are painted
// through it, so where nothing lies below or above the page shows.
//
// The work space asks for new copies through IAnimationPlayer whenever it
// redraws an area the layer meets. The designer drives the rest: Initial,
// Move, Draw, ZOrder, play, then Terminate and removal. The control's own
// scale is twips (its children are placed in twips); Move takes the
// container's units. The control shows itself only when its source starts.
//
// Sources go through the page library's source resolution (its animation
// variant): file mode hands the text on as it stands, package mode an
// existing absolute path or the item written out once per package, remote
// mode waits for its own fetch and starts when it reports a file.

#include "pagewright/media/FlashMovie.h"
#include "pagewright/media/qoFore.h"
#include "pagewright/winlib/UserControl.h"

#include "layerdeck/layers/ILayerEventSinker.h"
#include "sheetcraft/model/IAnimationControl.h"

#include <memory>

namespace layerdeck {
class qoWorkSpace;
}
namespace sheetcraft {
class SourceResolution;
}

namespace pagewright {

class qoGifPlayer;

class AnimationLayerPlayer : public UserControl,
                             public sheetcraft::IAnimationControl,
                             public layerdeck::IAnimationPlayer {
public:
    ~AnimationLayerPlayer() override;

    // The designer's members.
    pw::Ref<layerdeck::IAnimationPlayer> Object() override { return pw::Ref<layerdeck::IAnimationPlayer>(this); }
    void Initial(const pw::Ref<layerdeck::qoWorkSpace>& oWs, const pw::Ref<layerdeck::qoLayer>& oLy) override;
    // Lets go of the work space and the layer; the animation goes on and
    // the background copy stays.
    void Terminate() override;
    void Draw() override;
    void play(const pw::Ref<pw::Object>& oUI, const QString& sFile) override { Play(oUI, sFile); }
    void Play(const pw::Ref<pw::Object>& oUI, const QString& sFile);
    void ZOrder() override { UserControl::ZOrder(); }
    bool Visible() const { return WindowedControl::Visible(); }
    void LetVisible(bool value) { WindowedControl::LetVisible(value); }
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void MoveBy(int32_t lLeft, const pw::Variant& vTop, const pw::Variant& vWidth, const pw::Variant& vHeight);
    pw::Ref<layerdeck::qoLayer> Layer() override { return layer_; }

    // The layer library's calls.
    void ResetBackGround() override;
    void ResetForeGround() override;

    bool initialised() const { return initialised_; }
    pw::Ref<paintwell::cGDIGraphics> background() const { return background_; }
    pw::Ref<qoFore> fore() const { return fore_; }
    // The animation child (the GIF view, or the Flash movie); none
    // while the kind's own part is not made yet.
    virtual pw::Ref<UserControl> animationChild() const { return {}; }
    // Whether a remote fetch of this player is under way.
    bool fetching() const;

    const pw::MemberTable* memberTable() const override;

protected:
    AnimationLayerPlayer(QWidget* parent, const QString& name, const QString& className);
    // Builds the overlay last, so it lies in front of the animation child.
    void makeOverlay();

    void Paint() override;
    void Resize() override;
    void ReadPropertiesHandler(pw::IProperties& bag) override;

    // The kind's own steps.
    virtual void initialChild() = 0;
    // fetched: the path is the local copy of a fetched file.
    virtual void startAnimation(const QString& path, bool fetched) = 0;
    // A new background copy was captured.
    virtual void backgroundCaptured() {}

    pw::Ref<layerdeck::qoWorkSpace> workSpace_;

private:
    // A new key-filled surface pair of the layer's size, drawn into by the
    // work space (below the layer, or above it).
    pw::Ref<paintwell::cGDIGraphics> capture(bool below);

    pw::Ref<layerdeck::qoLayer> layer_;
    pw::Ref<paintwell::cGDIGraphics> background_;
    pw::Ref<qoFore> fore_;
    bool initialised_ = false;
    std::unique_ptr<sheetcraft::SourceResolution> source_;
};

// The GIF child of qoGif: a transparent user control over the program's
// GIF player, showing the player's surface where the frame drew.
class GifView : public UserControl {
public:
    GifView(QWidget* parent, const QString& name);
    ~GifView() override;
    qoGifPlayer& player() const { return *player_; }

protected:
    void Paint() override;
    void Resize() override;
    void Show() override;
    void Hide() override;
    void Terminate() override;

private:
    pw::Ref<qoGifPlayer> player_;
};

class qoGif : public AnimationLayerPlayer {
public:
    qoGif(QWidget* parent, const QString& name);
    ~qoGif() override;
    pw::Ref<GifView> Gif() const { return gif_; }
    pw::Ref<UserControl> animationChild() const override { return gif_; }

protected:
    void initialChild() override;
    void startAnimation(const QString& path, bool fetched) override;

private:
    pw::Ref<GifView> gif_;
};

class qoFlash : public AnimationLayerPlayer {
public:
    qoFlash(QWidget* parent, const QString& name);
    ~qoFlash() override;
    pw::Ref<FlashMovie> Flash() const { return flash_; }
    pw::Ref<UserControl> animationChild() const override { return flash_; }

protected:
    void initialChild() override;
    void startAnimation(const QString& path, bool fetched) override;
    // The movie's transparent areas show the copy of the page below: the
    // copy (its key colour made transparent) goes behind the movie.
    void backgroundCaptured() override;

private:
    pw::Ref<FlashMovie> flash_;
};

}  // namespace pagewright
