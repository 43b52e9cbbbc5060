#include "model/ModelFile.h"

#include "model/Model.h"
#include "model/core/SerialiseIdTable.h"
#include "model/SingleObjectFile.h"

namespace ka {

bool LoadModel(const QString& path, Model& model)
{
    SerialiseIdTable::Instance().Clear();
    return LoadSingleObject(path, model);
}

void SaveModel(const QString& path, const Model& model)
{
    SerialiseIdTable::Instance().Clear();
    SaveSingleObject(path, model, {}, archive::kStreamVersion);
}

} // namespace ka
