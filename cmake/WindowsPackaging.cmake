# The zip and the installer of the Windows build.
