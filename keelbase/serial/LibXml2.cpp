/*
 * Binds the libxml2 functions by name at run time and hands them out as one table. load() has to
 * succeed before loaded() is used.
 */
#include "keelbase/serial/LibXml2.h"

#include "platform/LoadedLibrary.h"

namespace keelbase::libxml2 {

namespace {

void bindAll(pw::LibraryBinder& b, Functions& f)
{
    b.bind(f.xmlInitParser, "xmlInitParser");
    b.bind(f.xmlSAXVersion, "xmlSAXVersion");
    b.bind(f.xmlCreatePushParserCtxt, "xmlCreatePushParserCtxt");
    b.bind(f.xmlCtxtUseOptions, "xmlCtxtUseOptions");
    b.bind(f.xmlParseChunk, "xmlParseChunk");
    b.bind(f.xmlStopParser, "xmlStopParser");
    b.bind(f.xmlFreeParserCtxt, "xmlFreeParserCtxt");
    b.bind(f.xmlSAX2GetLineNumber, "xmlSAX2GetLineNumber");
    b.bind(f.xmlSAX2GetColumnNumber, "xmlSAX2GetColumnNumber");
    b.bind(f.xmlReadMemory, "xmlReadMemory");
    b.bind(f.xmlFreeDoc, "xmlFreeDoc");
    b.bind(f.xmlGetIntSubset, "xmlGetIntSubset");
    b.bind(f.xmlDocGetRootElement, "xmlDocGetRootElement");
    b.bind(f.xmlGetNoNsProp, "xmlGetNoNsProp");
    b.bind(f.xmlStrEqual, "xmlStrEqual");
    // Binds the address of a variable, so a call goes through the pointer it holds at that moment.
    b.bind(f.xmlFree, "xmlFree");
    // Once, before any thread parses.
    if (b.ok()) f.xmlInitParser();
}

pw::LoadedLibrary<Functions>& library()
{
    // One instance, constructed at the first call, serves both load() and loaded(), so they share
    // the same table.
    static pw::LoadedLibrary<Functions> loaded(QStringLiteral("xml2"), 2, QStringLiteral("the XML library"), bindAll);
    return loaded;
}

}  // namespace

const Functions* load(QString* why) { return library().load(why); }

const Functions& loaded() { return library().loaded(); }

}  // namespace keelbase::libxml2
