#pragma once
// The state record of a designer (UI): everything Destroy resets whole.
// The work-space connection, the load timer and the control-name counters
// lie outside it, in UI itself.

#include "keelbase/core/ArrayList.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Object.h"
#include "sheetcraft/designer/ComponentCache.h"
#include "sheetcraft/designer/IUIForm.h"
#include "sheetcraft/designer/UIPlacement.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "signalry/hub/EventCollection.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sheetcraft {

struct UIState {
    pw::Ref<layerdeck::qoWorkSpace> workSpace;
    pw::Ref<sheetcraft::Page> page;
    pw::Ref<layerdeck::qoLayer> layer;
    int32_t backColorBegin = 0;
    int32_t backColorEnd = 0;
    int32_t editMode = qoNew;
    pw::Ref<keelbase::ArrayList> deletedObjectFiles;
    bool isPreplay = false;
    std::vector<PlacedWindow> players;
    std::vector<PlacedWindow> animationControls;
    std::vector<PlacedWindow> controlWrappers;
    pw::Ref<signalry::EventCollection> eventCollection;
    bool playersStarted = false;
    pw::Ref<keelbase::ArrayList> lastPageUrls;
    pw::Ref<keelbase::ArrayList> history;
    bool stopLogHistroy = false;
    int32_t lastMouseShift = 0;
    int32_t lastMouseButton = 0;
    bool drawGrid = false;
    ComponentCache templateCache;
    pw::WeakRef<IUIHost> host;
    pw::Ref<sheetcraft::UnDoReDoList> unDoReDoList;
    int32_t toolFlags = 0;
    int32_t popToolFlags = 0;
    std::vector<int16_t> acceptedOleFormats;
    pw::Ref<pw::Object> hookedUIForm;
    // The loaded form itself, weakly: a form that carries another dispatch
    // hook gets no wrapper above, and is unloaded through this.
    pw::WeakRef<IUIForm> uiForm;
    pw::Ref<pw::Object> transitionEffect;
    bool useSkinnerForControls = false;
    int32_t alignment = 0;
    int32_t lineAlignment = 0;
};

}  // namespace sheetcraft
