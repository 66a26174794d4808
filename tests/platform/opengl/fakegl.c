/* Stand-ins for the system's OpenGL library: a 1.x one, and a 2.0 one with FAKEGL_SHADERS. */
#define FAKEGL_EXPORT __attribute__((visibility("default")))

FAKEGL_EXPORT const unsigned char *glGetString(unsigned int name)
{
    return name == 0x1F02 ? (const unsigned char *)"2.1 FakeGL" : (const unsigned char *)0;
}

#ifdef FAKEGL_SHADERS
FAKEGL_EXPORT unsigned int glCreateShader(unsigned int type)
{
    return type ? 1u : 0u;
}
#endif
