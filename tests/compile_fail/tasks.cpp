// Coroutine tasks used in a way the compiler can see is wrong: each case must
// be refused with a message that names the remedy.
#include "tarn/alloc/task.hpp"

using tarn::task::Task;

int global = 1;

Task<int&> fine() { co_return global; }
Task<const int&> also_fine() { co_return global; }

#if CASE == 1  // error: a Task<T&> returns a reference: co_return an lvalue that outlives the task
Task<const int&> dangling() { co_return 5; }
#elif CASE == 2  // error: a Task<T&> returns a reference: co_return an lvalue
Task<const int&> dangling(int x) { co_return x + 1; }
#endif
