// A self-signed certificate for the stand-in's HTTPS listener (localhost and
// 127.0.0.1), made once and kept in <data>/tls/ so clients can trust it.
#pragma once

#include <filesystem>
#include <string>

struct TTlsFiles {
  std::filesystem::path certificate;  // PEM; give it to clients as their CA file
  std::filesystem::path privateKey;   // PEM, mode 0600
};

// Reuses the files in the folder when both exist, else generates an EC P-256
// key and a certificate valid for a year. Throws ETolvaException on failure.
TTlsFiles EnsureTlsCertificate(const std::filesystem::path& folder);
