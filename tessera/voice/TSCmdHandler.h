#pragma once
// The HTTP client of the voice library: a multipart POST that uploads a file's bytes and
// answers with the server's reply text, and a GET that downloads a file's bytes. Each
// request runs on a thread of its own with a 15 s time-out; its completion is handed to
// the main thread (the scheduler's queue), so every voice result reaches the client there.
// https endpoints are verified (peer and host name) as every request of the HTTP layer is.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessera {
namespace parlokit {

class CmdHandler {
public:
    // A reply text, or null on failure (network error, time-out, a status other than
    // 2xx, or a body that is not UTF-8).
    using PostCompletion = std::function<void(const std::string* reply)>;
    // The body's bytes, or null on failure.
    using GetCompletion = std::function<void(const std::vector<char>* data)>;

    static CmdHandler* sharedInstance();

    // `params` (null or a dictionary) go as form fields before the one file part.
    void postFile(const std::string& url, const std::map<std::string, std::string>* params,
                  const std::vector<char>& data, const PostCompletion& completion);
    // The parameters are not used: the GET carries none.
    void getFile(const std::string& url, const std::map<std::string, std::string>* params,
                 const GetCompletion& completion);

    // The multipart/form-data body and its boundary, as postFile sends them.
    static std::vector<char> multipartBody(const std::string& boundary,
                                           const std::map<std::string, std::string>* params,
                                           const std::vector<char>& data);

    static constexpr double kTimeoutSeconds = 15.0;

private:
    CmdHandler() = default;
};

} // namespace parlokit
} // namespace tessera
