// The painter's outer-join condition in the SQL Server form: the operator
// marked with "*" on the side of the table whose rows are all kept.
#include <cstring>
#include <string>

#include "db/common/drv_text.h"
#include "db/common/sql_records.h"
#include "db/dblib/common/dblib_driver.h"

void drv_outer_join_text(DriverContext* ctx) {
    if (!ctx->text) return;
    OuterJoinRequest request;
    std::memcpy(&request, ctx->text, sizeof request);
    if (!request.output) return;
    const char* left = drv_or_empty(request.left);
    const bool left_is_outer = std::strcmp(left, drv_or_empty(request.outer_column)) == 0;

    std::string condition = left;
    condition += left_is_outer ? " *" : " ";
    condition += drv_or_empty(request.operator_text);
    condition += left_is_outer ? " " : "* ";
    condition += drv_or_empty(request.right);
    std::memcpy(request.output, condition.c_str(), condition.size() + 1);
}
