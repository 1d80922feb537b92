/* Browser builds only: Debian's stb is headers plus a shared library of their code; the
   web build compiles the code of the headers it uses here, once. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
