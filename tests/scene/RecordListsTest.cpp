// Lists of nested records in the scene records: a damaged count ends the read with a
// ka::Exception before anything is allocated for it.

#include "SceneTestUtil.h"

#include "model/core/Exception.h"
#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"
#include "scene/ShelfData.h"

#include <gtest/gtest.h>

namespace {

using namespace ka::testing;

// The returned function hides the record type, so loaders for different records fit in one table.
// Each call reads into a fresh record.
template <typename T>
std::function<void(const QString&)> LoadInto()
{
    return [](const QString& path) {
        T record;
        ka::LoadSingleObject(path, record);
    };
}

TEST(RecordListsTest, DamagedCountsAreRefused)
{
    struct Case
    {
        const char* name;
        const char* key;
        std::function<void(const QString&)> load;
    };
    const Case cases[] = {
        {"shadow map lights", "lights", LoadInto<ka::ShadowMap>()},
        {"light gradient stops", "lightGradient", LoadInto<ka::ShadowLight>()},
        {"shelf items", "shelfItems", LoadInto<ka::ShelfData>()},
    };
    for (const Case& c : cases) {
        // The counts are the largest qint32, a modest number and a negative one. 1000 elements
        // would be cheap to allocate, so that count can be refused only because no element data
        // follows it.
        for (qint32 count : {0x7FFFFFFF, 1000, -1}) {
            const QString path = FileWithListCount(QString::fromLatin1(c.key), count);
            try {
                c.load(path);
                ADD_FAILURE() << c.name << " count " << count << " was accepted";
            } catch (const ka::Exception& e) {
                // The message must name the file. An exception of another type, such as
                // std::bad_alloc, is not caught here and fails the test.
                EXPECT_TRUE(e.Message().contains(path)) << c.name << ": " << e.Message().toStdString();
            }
        }
    }
}

} // namespace
