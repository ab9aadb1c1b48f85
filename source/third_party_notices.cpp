#include <sstream>
#include <string>

#include "header/about_window.h"

namespace menu_windows {

namespace {

// Lines are kept short: the notices window is at most 800 pixels wide.

const char* const zlib_style_conditions =
    "This software is provided 'as-is', without any express or implied warranty. In no event\n"
    "will the authors be held liable for any damages arising from the use of this software.\n"
    "Permission is granted to anyone to use this software for any purpose, including\n"
    "commercial applications, and to alter it and redistribute it freely, subject to the\n"
    "following restrictions:\n"
    "1. The origin of this software must not be misrepresented; you must not claim that you\n"
    "   wrote the original software. If you use this software in a product, an acknowledgment\n"
    "   in the product documentation would be appreciated but is not required.\n"
    "2. Altered source versions must be plainly marked as such, and must not be\n"
    "   misrepresented as being the original software.\n"
    "3. This notice may not be removed or altered from any source distribution.\n";

const char* const mit_conditions =
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this\n"
    "software and associated documentation files (the \"Software\"), to deal in the Software\n"
    "without restriction, including without limitation the rights to use, copy, modify, merge,\n"
    "publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons\n"
    "to whom the Software is furnished to do so, subject to the following conditions:\n"
    "The above copyright notice and this permission notice shall be included in all copies or\n"
    "substantial portions of the Software.\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,\n"
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR\n"
    "PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE\n"
    "FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR\n"
    "OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER\n"
    "DEALINGS IN THE SOFTWARE.\n";

// Used for both GLEW and libjpeg-turbo, so a changed word here shows in both entries. The list
// marks and the two spaces before continued lines are part of the text and keep the conditions
// aligned.
const char* const bsd3_conditions =
    "Redistribution and use in source and binary forms, with or without modification, are\n"
    "permitted provided that the following conditions are met:\n"
    "* Redistributions of source code must retain the above copyright notice, this list of\n"
    "  conditions and the following disclaimer.\n"
    "* Redistributions in binary form must reproduce the above copyright notice, this list of\n"
    "  conditions and the following disclaimer in the documentation and/or other materials\n"
    "  provided with the distribution.\n"
    "* The name of the author may be used to endorse or promote products derived from this\n"
    "  software without specific prior written permission.\n"
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND ANY\n"
    "EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF\n"
    "MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE\n"
    "COPYRIGHT OWNER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL,\n"
    "EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF\n"
    "SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION)\n"
    "HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR\n"
    "TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS\n"
    "SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.\n";

// This is the short notice that points to the full licence, not the licence itself; the address in
// its last line is therefore the reader's way to the complete terms. It is used for the FFmpeg
// entry.
const char* const lgpl_notice =
    "This library is free software; you can redistribute it and/or modify it under the terms\n"
    "of the GNU Lesser General Public License as published by the Free Software Foundation;\n"
    "either version 2.1 of the License, or (at your option) any later version.\n"
    "This library is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY;\n"
    "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "See the GNU Lesser General Public License for more details\n"
    "(https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html).\n";

// The same form as lgpl_notice, but for the General Public License, version 2 or later, and for a
// program instead of a library. It belongs to x264.
const char* const gpl_notice =
    "This program is free software; you can redistribute it and/or modify it under the terms\n"
    "of the GNU General Public License as published by the Free Software Foundation; either\n"
    "version 2 of the License, or (at your option) any later version.\n"
    "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY;\n"
    "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "See the GNU General Public License for more details\n"
    "(https://www.gnu.org/licenses/old-licenses/gpl-2.0.html).\n";

// The name and version of the licence close the text, in its last line. One line break ends it,
// and as the last piece of the notices it gets no further one.
const char* const boost_conditions =
    "Permission is hereby granted, free of charge, to any person or organization obtaining a\n"
    "copy of the software and accompanying documentation covered by this license (the\n"
    "\"Software\") to use, reproduce, display, distribute, execute, and transmit the Software,\n"
    "and to prepare derivative works of the Software, and to permit third-parties to whom the\n"
    "Software is furnished to do so, all subject to the following:\n"
    "The copyright notices in the Software and this entire statement, including the above\n"
    "license grant, this restriction and the following disclaimer, must be included in all\n"
    "copies of the Software, in whole or in part, and all derivative works of the Software,\n"
    "unless such copies or derivative works are solely in the form of machine-executable object\n"
    "code generated by a source language processor.\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,\n"
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR\n"
    "PURPOSE, TITLE AND NON-INFRINGEMENT. (Boost Software License - Version 1.0)\n";

}  // namespace

std::string third_party_notices() {
  std::ostringstream text;
  text << "Simple DirectMedia Layer (SDL2)\n"
       << "Copyright (C) 1997-2022 Sam Lantinga <slouken@libsdl.org>\n"
       << zlib_style_conditions << "\n";
  text << "The OpenGL Extension Wrangler Library (GLEW)\n"
       << "Copyright (C) 2008-2017, Nigel Stewart <nigels[]users sourceforge net>\n"
       << "Copyright (C) 2002-2008, Milan Ikits <milan ikits[]ieee org>\n"
       << "Copyright (C) 2002-2008, Marcelo E. Magallon <mmagallo[]debian org>\n"
       << "Copyright (C) 2002, Lev Povalahev\n"
       << bsd3_conditions << "\n"
       << "Mesa 3-D graphics library (also in GLEW)\n"
       << "Copyright (C) 1999-2007 Brian Paul. All Rights Reserved.\n"
       << mit_conditions << "\n"
       << "OpenGL registry headers (also in GLEW)\n"
       << "Copyright (c) 2007 The Khronos Group Inc.\n"
       << mit_conditions << "\n";
  text << "FFmpeg (libavcodec, libavformat, libavutil, libswscale, libswresample)\n"
       << "Copyright (c) the FFmpeg developers\n"
       << lgpl_notice << "\n";
  // x264 stands apart from FFmpeg although it is reached through libavcodec, since its terms are
  // the GPL and not the LGPL.
  text << "x264 (through libavcodec)\n"
       << "Copyright (C) 2003-2022 x264 project\n"
       << gpl_notice << "\n";
  text << "zlib\n"
       << "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler\n"
       << zlib_style_conditions << "\n";
  // These terms are written in place, since no other entry uses them. The last literal ends with
  // two line breaks, doing the work of a constant's own break and the added one.
  text << "libpng (PNG Reference Library License version 2)\n"
       << "Copyright (c) 1995-2022 The PNG Reference Library Authors.\n"
       << "Copyright (c) 2018-2022 Cosmin Truta.\n"
       << "Copyright (c) 2000-2002, 2004, 2006-2018 Glenn Randers-Pehrson.\n"
       << "Copyright (c) 1996-1997 Andreas Dilger.\n"
       << "Copyright (c) 1995-1996 Guy Eric Schalnat, Group 42, Inc.\n"
       << "The software is supplied \"as is\", without warranty of any kind. Permission is\n"
       << "hereby granted to use, copy, modify, and distribute this software, or portions\n"
       << "hereof, for any purpose, without fee, subject to the following conditions:\n"
       << "1. The origin of this software must not be misrepresented.\n"
       << "2. Altered source versions must be plainly marked as such.\n"
       << "3. This Copyright notice may not be removed or altered from any source distribution.\n\n";
  // The sentence about the Independent JPEG Group is the acknowledgement its licence asks for when
  // only executables are shipped, so it must stay even though bsd3_conditions follows.
  text << "libjpeg-turbo\n"
       << "This software is based in part on the work of the Independent JPEG Group.\n"
       << "Copyright (C) 1991-2020, Thomas G. Lane, Guido Vollbeding.\n"
       << "Copyright (C) 2009-2022 D. R. Commander. All Rights Reserved.\n"
       << bsd3_conditions << "\n";
  // FreeType is credited by a short statement that names its licence, so no constant is needed;
  // the FTL asks for such a credit in the documentation of programs that use it.
  text << "FreeType\n"
       << "Portions of this software are copyright (C) 2022 The FreeType Project\n"
       << "(www.freetype.org). All rights reserved. Used under the FreeType License (FTL).\n\n";
  text << "Boost C++ Libraries\n"
       << "Distributed under the Boost Software License, Version 1.0.\n"
       << boost_conditions;
  return text.str();
}

}  // namespace menu_windows
