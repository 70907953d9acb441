// The painter's outer-join condition in the SQL Server form: the operator
// marked with "*" on the side of the table whose rows are all kept.
#include <string>

#include "db/common/drv_outer_join.h"
#include "db/common/drv_text.h"
#include "db/dblib/common/dblib_driver.h"

void drv_outer_join_text(DriverContext* ctx) {
    OuterJoinRequest request;
    if (!drv_outer_join_request(ctx, &request)) return;
    const bool left_is_outer = drv_outer_join_left_is_outer(request);

    std::string condition = drv_or_empty(request.left);
    condition += left_is_outer ? " *" : " ";
    condition += drv_or_empty(request.operator_text);
    condition += left_is_outer ? " " : "* ";
    condition += drv_or_empty(request.right);
    drv_outer_join_answer(request, condition);
}
