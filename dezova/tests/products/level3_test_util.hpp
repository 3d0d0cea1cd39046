#pragma once
// Shared by the Level III tests: real products from the shared data, and a
// loopback stand-in for the Level III bucket and the text-file server.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "base/http.hpp"
#include "base/log.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "test-support/http_server.hpp"

namespace level3_test {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline nexrad_level3::Level3Product parse(const std::string& bytes) {
  auto p = nexrad_level3::parse_level3_product(dezova::level3::body_bytes(bytes));
  if (!p) throw std::runtime_error(nexrad_level3::describe(p.error()));
  return *p;
}

// The bucket answers ListObjectsV2 for a prefix with the keys it holds, in
// ascending order, and serves each object; the text server serves sn.last files.
class Level3Services {
 public:
  Level3Services() : client_(options(server_)) {
    server_.route("GET", "/bucket/", [this](const test_support::FixtureRequest& req) {
      const std::string prefix = req.query_param("prefix").value_or("");
      std::string xml =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<ListBucketResult "
          "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>unidata-nexrad-level3</Name>"
          "<Prefix>" +
          prefix + "</Prefix><MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>";
      std::lock_guard lock(mutex_);
      for (const auto& [key, size] : keys_)
        if (key.starts_with(prefix))
          xml += "<Contents><Key>" + key + "</Key><Size>" + std::to_string(size) + "</Size></Contents>";
      xml += "</ListBucketResult>";
      return test_support::FixtureResponse{200, {{"Content-Type", "application/xml"}}, xml};
    });
  }

  void put_object(const std::string& key, const std::string& bytes) {
    {
      std::lock_guard lock(mutex_);
      keys_[key] = bytes.size();
    }
    server_.file("/bucket/" + key, bytes);
  }
  // A key that lists but whose download answers with `status`.
  void put_failing_object(const std::string& key, int status) {
    {
      std::lock_guard lock(mutex_);
      keys_[key] = 0;
    }
    server_.route("GET", "/bucket/" + key, [status](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{status, {}, "<Error><Code>NoSuchKey</Code></Error>"};
    });
  }
  // DS.<dir>/SI.<site>/sn.last, site as it appears in the path ("ktbw").
  void put_text_product(const std::string& dir, const std::string& site_path, const std::string& bytes) {
    server_.file(text_path(dir, site_path), bytes);
  }
  // The real Tampa Bay storm tracking, structure and hail products of the
  // 2021-04-19 19:02 volume, from the shared data folder `dir`.
  void put_tampa_bay_storm_products(const std::filesystem::path& dir) {
    put_object("TBW_NST_2021_04_19_19_02_24", slurp(dir / "TBW_NST_2021_04_19_19_02"));
    put_text_product("p62ss", "ktbw", slurp(dir / "TBW_NSS_2021_04_19_19_02"));
    put_text_product("p59hi", "ktbw", slurp(dir / "TBW_NHI_2021_04_19_19_02"));
  }
  static std::string text_path(const std::string& dir, const std::string& site_path) {
    return "/tgftp/SL.us008001/DF.of/DC.radar/DS." + dir + "/SI." + site_path + "/sn.last";
  }

  test_support::FixtureServer& server() { return server_; }
  const base::HttpClient& client() const { return client_; }

 private:
  static base::HttpClientOptions options(const test_support::FixtureServer& server) {
    base::HttpClientOptions o;
    o.user_agent = "gustline-test";
    o.rewrites = {{std::string(dezova::level3::kLevel3BucketUrl), server.base_url() + "/bucket"},
                  {"https://tgftp.nws.noaa.gov", server.base_url() + "/tgftp"}};
    return o;
  }

  test_support::FixtureServer server_;
  base::HttpClient client_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> keys_;
};

}  // namespace level3_test

namespace level3_test {

// Collects the log records written while it lives.
class LogCapture {
 public:
  LogCapture() {
    base::set_log_output([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { base::set_log_output({}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Records holding every one of `parts`.
  std::size_t count(std::initializer_list<std::string_view> parts) const {
    std::size_t n = 0;
    for (const auto& line : lines()) {
      bool all = true;
      for (auto p : parts) all = all && line.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace level3_test
