#include "keelbase/serial/LibXml2.h"

#include <QLibrary>

#include <mutex>

namespace keelbase::libxml2 {

namespace {

struct LoadedXml {
    Functions functions{};
    bool ok = false;
    QString why;
};

LoadedXml& loadedState()
{
    static LoadedXml state;
    return state;
}

void loadFunctions(LoadedXml& state)
{
    // The library stays loaded for the life of the process.
    QLibrary library(QStringLiteral("xml2"), 2);
    if (!library.load()) {
        state.why = QStringLiteral("the XML library cannot be loaded (%1)").arg(library.errorString());
        return;
    }
    Functions& f = state.functions;
    bool all = true;
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
        if (!slot) {
            all = false;
            state.why = QStringLiteral("the XML library lacks %1").arg(QLatin1String(name));
        }
    };
    bind(f.xmlInitParser, "xmlInitParser");
    bind(f.xmlSAXVersion, "xmlSAXVersion");
    bind(f.xmlCreatePushParserCtxt, "xmlCreatePushParserCtxt");
    bind(f.xmlCtxtUseOptions, "xmlCtxtUseOptions");
    bind(f.xmlParseChunk, "xmlParseChunk");
    bind(f.xmlStopParser, "xmlStopParser");
    bind(f.xmlFreeParserCtxt, "xmlFreeParserCtxt");
    bind(f.xmlSAX2GetLineNumber, "xmlSAX2GetLineNumber");
    bind(f.xmlSAX2GetColumnNumber, "xmlSAX2GetColumnNumber");
    bind(f.xmlReadMemory, "xmlReadMemory");
    bind(f.xmlFreeDoc, "xmlFreeDoc");
    bind(f.xmlGetIntSubset, "xmlGetIntSubset");
    bind(f.xmlDocGetRootElement, "xmlDocGetRootElement");
    bind(f.xmlGetNoNsProp, "xmlGetNoNsProp");
    bind(f.xmlStrEqual, "xmlStrEqual");
    bind(f.xmlFree, "xmlFree");
    state.ok = all;
    // Once, before any thread parses.
    if (all) f.xmlInitParser();
}

}  // namespace

const Functions* load(QString* why)
{
    static std::once_flag once;
    LoadedXml& state = loadedState();
    std::call_once(once, [&] { loadFunctions(state); });
    if (!state.ok && why) *why = state.why;
    return state.ok ? &state.functions : nullptr;
}

const Functions& loaded()
{
    Q_ASSERT(loadedState().ok);
    return loadedState().functions;
}

}  // namespace keelbase::libxml2
