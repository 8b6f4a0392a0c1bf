// The message texts of the cloud PIN entries (Korean only, as the service
// shows them).
#pragma once

namespace tarvo::cloud {

inline constexpr char kPinSixDigitsText[] = "간편비밀번호 6자리를 입력하여\n주십시오.";
inline constexpr char kPinDigitsOnlyText[] = "숫자만 입력해 주십시오.";
inline constexpr char kPinRuleText[] =
    "간편비밀번호 규칙에 맞게\n입력해주세요.\n- 연속된 숫자 3자리 이상 불가\n- "
    "동일한 숫자 3개 이상 연속 불가";
inline constexpr char kPinMismatchText[] = "입력된 간편비밀번호가 다릅니다.\n다시 입력해주세요.";

} // namespace tarvo::cloud
