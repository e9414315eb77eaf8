#include "DataSet.h"

namespace quor::datagen {

bool GenerateMeshes(const std::string&, std::string*) {
    return true;
}

}  // namespace quor::datagen
