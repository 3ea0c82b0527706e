on mouseUp
  puppetSound 2, "gull"
  say("Kee-ow! The gulls saw something shiny fly towards the cove.")
end
