#include "CampaignPlan.h"

#include <algorithm>

#include "OfferText.h"
#include "Prng.h"

namespace {

// Every 40th image carries no label, so the set also shows how unlabelled samples are treated.
constexpr int kUnlabelledEvery = 40;
// A new campaign starts with every 6th spam image on average; the others repeat one of the
// last few campaigns.
constexpr int kNewCampaignPercent = 17;
constexpr int kLiveCampaigns = 12;

}  // namespace

CCampaignPlan::CCampaignPlan(std::uint64_t seed, SampleStyle style)
    : m_state(seed * 0x9e3779b97f4a7c15ull + (style == SampleStyle::kB ? 0x5bd1e995ull : 0)),
      m_style(style) {}

int CCampaignPlan::PickCampaign() {
    CPrng prng(m_state++);
    const int live = std::min<int>(kLiveCampaigns, static_cast<int>(m_campaigns.size()));
    if (live > 0 && !prng.Percent(kNewCampaignPercent))
        return static_cast<int>(m_campaigns.size()) - 1 - prng.Below(live);
    m_campaigns.push_back(DrawTemplate(prng, m_style, prng.Between(1, kSpamCategories)));
    return static_cast<int>(m_campaigns.size()) - 1;
}

ImagePlan CCampaignPlan::Next(int index) {
    ImagePlan plan;
    const bool unlabelled = index % kUnlabelledEvery == kUnlabelledEvery - 1;
    CPrng prng(m_state++);
    plan.spam = unlabelled ? prng.Percent(50) : index % 2 == 0;
    if (plan.spam) plan.campaign = PickCampaign();
    plan.label = unlabelled ? 0 : plan.spam ? m_campaigns[plan.campaign].category : -1;
    return plan;
}
