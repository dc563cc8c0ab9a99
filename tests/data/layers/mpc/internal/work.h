/* Forward-declares Work, so an includer can pass pointers without its definition. */
struct Work;
