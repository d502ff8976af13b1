#pragma once

// Synthetic keywords that look like real ones (brand, product, modifier,
// attribute: 华为蓝牙耳机 哪个好 降噪, iphone15手机壳2026款), with volumes that
// fall off steeply as search volumes do. The i-th keyword is the same on
// every run; the first 2,160,000 are distinct.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::bench {

inline constexpr std::array<std::string_view, 25> kBrands = {
    "华为", "小米", "苹果", "三星", "OPPO", "vivo", "荣耀", "联想", "戴尔", "索尼", "佳能", "大疆", "美的",
    "格力", "海尔", "飞利浦", "戴森", "耐克", "李宁", "安踏", "优衣库", "兰蔻", "雅诗兰黛", "完美日记", "iPhone15"};
inline constexpr std::array<std::string_view, 40> kProducts = {
    "手机", "手机壳", "耳机", "蓝牙耳机", "充电宝", "笔记本电脑", "平板电脑", "显示器", "键盘", "鼠标",
    "路由器", "相机", "镜头", "无人机", "空调", "冰箱", "洗衣机", "电饭煲", "吹风机", "吸尘器",
    "电动牙刷", "运动鞋", "跑鞋", "羽绒服", "口红", "粉底液", "面膜", "洗面奶", "手表", "音箱",
    "投影仪", "打印机", "电视", "净水器", "扫地机器人", "空气炸锅", "保温杯", "行李箱", "背包", "数据线"};
inline constexpr std::array<std::string_view, 30> kModifiers = {
    "价格", "多少钱", "哪个好", "怎么样", "推荐", "排行", "评测", "官网", "旗舰店", "正品",
    "二手", "维修", "拆机", "怎么用", "说明书", "配件", "优惠券", "测评", "对比", "参数",
    "图片", "2026款", "2025款", "新款", "便宜", "性价比", "质量", "售后", "保修", "型号"};
inline constexpr std::array<std::string_view, 24> kAttributes = {
    "", "男士", "女款", "学生", "儿童", "黑色", "白色", "512G", "1TB", "Pro", "Max", "无线",
    "降噪", "大容量", "迷你", "家用", "便携", "防水", "游戏", "办公", "国产", "进口", "轻薄", "旗舰"};
inline constexpr std::array<std::string_view, 3> kSuffixes = {"", " 2026", " 哪里买"};
inline constexpr std::uint64_t kCombinations =
    kBrands.size() * kProducts.size() * kModifiers.size() * kAttributes.size() * kSuffixes.size();

struct Keyword {
  std::string text;
  std::int64_t total;
  std::int64_t today;
};

// The i-th keyword: distinct for every i below kCombinations, spread over all
// combinations (the step is prime to their number).
inline Keyword syntheticKeyword(std::uint64_t i) {
  std::uint64_t n = (i * 1'000'003) % kCombinations;
  const auto pick = [&n](auto& parts) {
    const std::string_view part = parts[n % parts.size()];
    n /= parts.size();
    return part;
  };
  const std::string_view brand = pick(kBrands);
  const std::string_view product = pick(kProducts);
  const std::string_view modifier = pick(kModifiers);
  const std::string_view attribute = pick(kAttributes);
  const std::string_view suffix = pick(kSuffixes);
  std::string text;
  text.append(brand).append(product);
  if (i % 3 == 0) text.push_back(' ');
  text.append(modifier).append(attribute).append(suffix);
  // A quarter carry a model code: a long tail of roots with a dozen
  // keywords each.
  if (i % 4 == 1) text.append(" x").append(std::to_string(i % 20'011));
  // Volumes fall off steeply, as search volumes do.
  const std::uint64_t h = (i * 2'654'435'761u) % 1000;
  const auto total = static_cast<std::int64_t>(h * h * h / 10'000);
  return {std::move(text), total, total / 30};
}

}  // namespace quorvane::bench
