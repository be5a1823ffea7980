// The card's four default pictures, computed rather than drawn: three soft
// white star glows (RGB) and a snowflake sprite (RGBA). Only arithmetic and
// square roots are used, so the bytes are the same on every machine.
#pragma once

#include <string>

#include "TextureFile.h"

TexturePicture MakeRoundGlow();    // Star1.tex: round glow with a hot centre
TexturePicture MakeSparkleGlow();  // Star2.tex: small glow with a four-point sparkle
TexturePicture MakeSoftHalo();     // Star3.tex: wide soft halo with a faint ring
TexturePicture MakeSnowflake();    // Pumaro.texa: six-armed snowflake on transparency

enum PictureReplacing { ReplacePictures, KeepPictures };

// Write Star1.tex, Star2.tex, Star3.tex and Pumaro.texa into directory,
// creating it if needed. With KeepPictures nothing is written when any of
// the four names already exists there (the sentence names it), and a
// failure part-way takes away what this call wrote and the folders it made.
bool WriteDefaultPictures(const std::string& directory, std::string* problem,
                          PictureReplacing replacing = ReplacePictures);
