#pragma once
// The enumerations of the HTTP message model.

#include <cstdint>

namespace keelbase {

enum qoHttpMethodEnum : int32_t { qoHTTPMethodGet = 0, qoHTTPMethodPost = 1, qoHTTPMethodHead = 2 };

enum qoHttpUseLocationEnum : int32_t { qoHTTPUseAtServer = 0, qoHTTPUseAtClient = 1 };

enum qoHttpCacheabilityEnum : int32_t { qoHTTPCachePrivate = 0, qoHTTPCacheNoCache = 1, qoHTTPCachePublic = 2 };

enum qoHttpCharsetEnum : int32_t {
    qoHTTPCharsetUTF8 = 0,
    qoHTTPCharsetGBK = 1,
    qoHTTPCharsetGB2312 = 2,
    qoHTTPCharsetGB18030 = 3,
    qoHTTPCharsetISO88591 = 4
};

// Its values are the codes of the reason table (HTTPResponseHeader.cpp).
enum qoHttpStatusCodeEnum : int32_t {};

}  // namespace keelbase
